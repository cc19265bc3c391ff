/*
 * Turns a cluster's catalogue key into its translated name, numbered from index 0 up.
 */
#include "look/cluster_name.h"

#include "look/i18n.h"

std::string cluster_name(const CpuCluster& cluster, const I18n& i18n) {
    if (cluster.name_index >= 0)
        return i18n.trf(cluster.name_key.c_str(), cluster.name_index);
    return i18n.tr(cluster.name_key.c_str());
}
