#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// PCP's configuration file, pcp.conf, which the PCP client library copies into the
// environment at its first use: its lines NAME=value, a value in double quotes without
// them, the environment's own value winning.
namespace pcp_config {

using Settings = std::vector<std::pair<std::string, std::string>>;

// The settings of a pcp.conf text; comments, blank and malformed lines give nothing.
Settings parse(std::string_view text);
// Where the library looks for the file: $PCP_CONF, else $PCP_DIR/etc/pcp.conf, else
// /etc/pcp.conf.
std::string path();
// Puts each setting of the file at `file` that the environment lacks into it, so that the
// library, loaded later while other threads run, finds all of them there and changes
// nothing. A missing or unreadable file puts nothing.
void export_missing(const std::string& file);

} // namespace pcp_config
