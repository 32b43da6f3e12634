/*
 * Passes the command line to ZentapadMain and returns its exit status.
 */
#include "main.h"

int main(int argc, char** argv)
{
    return ZentapadMain(argc, argv);
}
