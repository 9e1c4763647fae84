/*
 * Declares the installers and runs them all against one router and one context. They only fill the
 * router, so Router::install has to come afterwards: a route added later is not registered on that
 * server. The context must outlive the handlers, since those of the storage and upload groups hold
 * it by reference.
 */
#pragma once
// One installer per group of routes.
#include "route_context.h"
#include "router.h"

namespace sorvane::devservice {

void install_auth_routes(Router& router, RouteContext& ctx);
void install_customer_routes(Router& router, RouteContext& ctx);
void install_render_job_routes(Router& router, RouteContext& ctx);
void install_edit_session_routes(Router& router, RouteContext& ctx);
void install_music_routes(Router& router, RouteContext& ctx);
void install_support_routes(Router& router, RouteContext& ctx);
void install_upload_routes(Router& router, RouteContext& ctx);
void install_multipart_routes(Router& router, RouteContext& ctx);
void install_delivery_routes(Router& router, RouteContext& ctx);
void install_corpus_routes(Router& router, RouteContext& ctx);
void install_storage_routes(Router& router, RouteContext& ctx);
void install_control_routes(Router& router, RouteContext& ctx);
void install_update_routes(Router& router, RouteContext& ctx);

// Call order is list order, and for ordinary routes also the order in which httplib tries the
// patterns.
inline void install_all_routes(Router& router, RouteContext& ctx) {
  install_control_routes(router, ctx);
  install_auth_routes(router, ctx);
  install_customer_routes(router, ctx);
  install_render_job_routes(router, ctx);
  install_edit_session_routes(router, ctx);
  install_music_routes(router, ctx);
  install_support_routes(router, ctx);
  install_upload_routes(router, ctx);
  install_multipart_routes(router, ctx);
  install_delivery_routes(router, ctx);
  install_corpus_routes(router, ctx);
  install_storage_routes(router, ctx);
  install_update_routes(router, ctx);
}

}  // namespace sorvane::devservice
