// The download of the auto-configuration script (the stand-in for urlmon's
// URLDownloadToFileA): into a new private temporary file, read back, and
// the file removed again.
#ifndef LIMN_PROXY_PAC_DOWNLOAD_H
#define LIMN_PROXY_PAC_DOWNLOAD_H

#include <cstddef>
#include <string>

namespace limn::module {

// A script larger than this is no auto-configuration script.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{1} << 20;

// Downloads `url` (http or https only, at most kMaxScriptBytes, bounded in
// time) into a temporary file in the temporary folder and returns its
// text in `script`. false on any failure; no file is left behind.
bool download_script(const std::string& url, std::string& script);

}  // namespace limn::module

#endif
