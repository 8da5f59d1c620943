// How many threads a scan of a collection runs by default.
#pragma once

// The number of cores this process may run on (at least 1).
unsigned DefaultJobs();
