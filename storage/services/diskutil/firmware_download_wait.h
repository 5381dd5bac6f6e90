// For tests: the end of a drive firmware download.
#pragma once

namespace tidecore::services {

// Blocks until the workers of the download under way (if any) have ended.
void waitForDownloadWorkers();

}  // namespace tidecore::services
