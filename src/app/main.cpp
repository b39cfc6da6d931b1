/*
 * Entry point; runApplication's result becomes the process exit code.
 */
#include "app/application.h"

int main(int argc, char *argv[])
{
    return zentavo::runApplication(argc, argv);
}
