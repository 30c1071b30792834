#pragma once
// The program: reads the command line, starts the simulated ECR when asked, then
// runs the dialog or the headless server.
namespace kassgate {

class CKassgateApp {
public:
    // Returns the program's exit code.
    int Run(int argc, char** argv);
};

} // namespace kassgate
