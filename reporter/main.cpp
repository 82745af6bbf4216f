#include "platform/app.hpp"
#include "reporter/reporter_program.hpp"

int main(int argc, char** argv) {
  return qvlox::run_app(argc, argv, "reporter", qvlox::run_reporter);
}
