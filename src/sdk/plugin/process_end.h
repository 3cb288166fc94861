// How the process ends once the plug-in has done its work.
#pragma once

namespace tq::sdk::plugin {

/// Ends the process with `status` after flushing every output stream. On POSIX the exit
/// handlers are skipped: they only free what the system takes back anyway, and OpenSSL's
/// clean-up alone costs more than decoding a listing of a thousand clusters. Windows, and
/// the sanitizer builds, whose leak check runs at exit, end the ordinary way.
[[noreturn]] void EndProcess(int status);

}  // namespace tq::sdk::plugin
