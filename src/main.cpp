#include "plugin/prepared_metadata.h"
#include "plugin/tq_plugin.h"

int main(int argc, char** argv) {
  return tq::plugin::Main(argc, argv, tq::plugin::kPreparedMetadata);
}
