// `sorvane serve` with the test dispatcher, for the browser test: the same
// server code, plus commands that emit events and grant files on request.
#include "host/app_folders.h"
#include "host/run_serve.h"
#include "test_dispatcher.h"

int main() {
  sorvane::host::AppHost host(sorvane::host::static_asset_roots());
  return sorvane::host::run_serve(host, sorvane::host::testing::test_dispatcher(host.app_handle()), 0);
}
