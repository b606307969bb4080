// Prints the words of each failure number given, one line each, from the program's own
// table: the checks of the installed program and of the Ansible module expect the words
// the table holds, so that only FailureWordsTest holds them as users read them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/model/failure.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string words(dornake::FailureWords(std::atoi(argv[i])));
    std::printf("%s\n", words.c_str());
  }
  return argc > 1 ? 0 : 2;
}
