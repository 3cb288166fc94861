#include "plugin/prepared_metadata.h"
#include "plugin/tq_plugin.h"
#include "sdk/plugin/process_end.h"
#include "sdk/plugin/program_arguments.h"

int main(int argc, char** argv) {
  char** args = tq::sdk::plugin::Utf8Arguments(&argc, argv);
  tq::sdk::plugin::EndProcess(tq::plugin::Main(argc, args, tq::plugin::kPreparedMetadata));
}
