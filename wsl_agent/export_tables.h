// Names the agent sends for In-Situ identifiers: logger models, log types,
// parameters, units and sensors. Unknown ids get the tables' catch-all
// texts; every lookup returns a static text.
#ifndef LIMN_WSL_AGENT_EXPORT_TABLES_H
#define LIMN_WSL_AGENT_EXPORT_TABLES_H

#include <cstdint>

namespace limn::agent {

// Logger model of a device type id.
const char* model_name(unsigned device_type);

// Word of a log type (1 to 7); "invalid" for any other.
const char* log_type_word(int log_type);

const char* parameter_name(unsigned parameter_id);

// Abbreviation and name of a units id.
const char* units_text(unsigned units_id);
const char* units_description(unsigned units_id);

const char* sensor_name(unsigned sensor_id);

}  // namespace limn::agent

#endif
