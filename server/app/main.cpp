/*
 * Passes argc and argv to a CKassgateApp; Run's result becomes the exit status.
 */
#include "server/app/KassgateApp.h"

int main(int argc, char** argv) {
    return kassgate::CKassgateApp().Run(argc, argv);
}
