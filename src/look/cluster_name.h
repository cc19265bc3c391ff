#pragma once

#include "machine/cpu_topology.h"

#include <string>

class I18n;

// A cluster's name in the language in effect: the topology keeps its English key, and a
// change of language shows at the next call.
std::string cluster_name(const CpuCluster& cluster, const I18n& i18n);
