// The test switch that the event reads and the event poller share.
#pragma once

namespace tidecore::decode {

// True when "i2apitest.conf" in the current folder opens and its key
// "FakeEvent" (default "FALSE") reads "TRUE" in any case; the file is closed
// again in every case.
bool fakeEventsSwitchedOn();

}  // namespace tidecore::decode
