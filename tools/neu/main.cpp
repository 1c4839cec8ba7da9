/*
 * Passes the arguments without argv[0] to RunNeu, whose result becomes the exit status.
 */
#include <string>
#include <vector>

#include "tools/neu/neu.h"

int main(int argc, char** argv) { return neu::RunNeu(std::vector<std::string>(argv + 1, argv + argc)); }
