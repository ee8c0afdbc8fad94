// Process entry of Orlamo.exe.
#include "app/startup.h"

int main(int argc, char** argv) {
    return orlamo::app::RunStartUp(argc, argv);
}
