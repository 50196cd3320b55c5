// Built as a part of the settings layer: the settings must not see the jobs
// layer above them, so this include must fail (tests/CMakeLists.txt, test
// "layers").
#include "settings/config.h"
#include "jobs/tables.h"

int vt_layer_probe() { return static_cast<int>(vt::QUALITIES.size()); }
