#include "log/start_up.hpp"
#include "platform/app.hpp"

int main(int argc, char** argv) {
  return qvlox::run_app(argc, argv, qvlox::Program::log, qvlox::run_log);
}
