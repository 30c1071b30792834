/*
 * Runs tillora-cli as a child process against one kassgate process per test suite, each test
 * working in its own temporary folder. SetUpTestSuite starts the server before any SetUp asks for
 * its port, and SetUp points settings.ini at that port. Cli always passes that settings.ini first,
 * so UsePort can send later commands to another listener. Stdin is the null device, so any
 * question the tool asks gets no answer. Each call returns the exit status with stdout and stderr
 * as bytes.
 */
#pragma once
// tillora-cli run as a process against a real kassgate with its simulated
// register, as a user runs them: a settings file in a folder of the test's
// own, and the command's status and output.
#include "tests/support/KassgateProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tillora {

// Status stays -1 when the process timed out or did not exit normally; Out and Err are then empty.
struct Result {
    int Status = -1;
    std::string Out;
    std::string Err;
};

class CliFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test::KassgateProcess>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        UsePort(server->Port());
    }

    // Rewrites the whole settings.ini, so only the last port given counts for later Cli calls.
    void UsePort(int port) {
        WriteFile("settings.ini", "[SETTINGS]\nServerIP=127.0.0.1\nServerPort=" +
                                      std::to_string(port) + "\nEcrLogNo=1\n");
    }

    std::string Path(const std::string& name) const {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    void WriteFile(const std::string& name, const std::string& text) const {
        QFile file(QString::fromStdString(Path(name)));
        // WriteOnly truncates an existing file, so a rewritten file never keeps old rows.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    // A fleet file "fleet.csv" of registers on this machine, each its name,
    // server port and ECR number; returns its path.
    struct FleetRegister {
        std::string Name;
        int Port;
        int Ecr;
    };
    std::string WriteFleet(const std::vector<FleetRegister>& registers) const {
        std::string text = "\"Name\";\"Server\";\"Port\";\"EcrLogNo\";\r\n";
        for (const FleetRegister& r : registers)
            text += "\"" + r.Name + "\";\"127.0.0.1\";\"" + std::to_string(r.Port) + "\";\"" +
                    std::to_string(r.Ecr) + "\";\r\n";
        WriteFile("fleet.csv", text);
        return Path("fleet.csv");
    }
    std::string ReadFile(const std::string& name) const {
        QFile file(QString::fromStdString(Path(name)));
        // A missing or unreadable file gives an empty string rather than a failure.
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    Result Cli(const QStringList& args) const {
        QProcess process;
        process.setProgram(QStringLiteral(TILLORA_CLI_PROGRAM));
        process.setArguments(
            QStringList{"--settings", QString::fromStdString(Path("settings.ini"))} + args);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start();
        Result result;
        // On timeout the process is killed and the default Result goes back, so Status is -1 and
        // the outputs are empty.
        if (!process.waitForFinished(test::kProcessWaitMs)) {
            process.kill();
            process.waitForFinished(test::kProcessWaitMs);
            return result;
        }
        result.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.Out = process.readAllStandardOutput().toStdString();
        result.Err = process.readAllStandardError().toStdString();
        return result;
    }

    Result Write(const std::string& file, const QString& page = "cliche") const {
        return Cli({"--yes", "write", page, QString::fromStdString(Path(file))});
    }

    // Shared by every test of a suite, so the register keeps what earlier tests wrote.
    static inline std::unique_ptr<test::KassgateProcess> server;
    // Each fixture gets a fresh folder, removed with the fixture by QTemporaryDir's default
    // auto-removal.
    QTemporaryDir dir;
};

} // namespace tillora
