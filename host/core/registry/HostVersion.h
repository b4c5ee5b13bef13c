#pragma once

// The host's own version, as the update check and the crash dump name it.
inline constexpr char kHostVersionText[] = "0.3.25.318";
