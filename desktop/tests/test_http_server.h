#pragma once
// TestHttpServer: a real HTTP server on 127.0.0.1 that answers scripted
// responses per path and records every request it receives. Natively it
// runs in the test process; a test that runs under wine asks a native relay
// for one (the build defines PELORYN_REMOTE_TEST_SERVER), with the same
// interface, so that one test table holds on both systems.

#ifdef PELORYN_REMOTE_TEST_SERVER
#include "http_server/remote_server.h"
namespace peloryn::testing {
using TestHttpServer = RemoteHttpServer;
}
#else
#include "http_server/local_server.h"
namespace peloryn::testing {
using TestHttpServer = LocalHttpServer;
}
#endif
