/*
 * Starts the PDF engine and puts it into the state registry before the services reach the caller.
 */
#include "lib/app_services.h"

#include "pdf/engine/engine_handle.h"

Result<std::unique_ptr<AppServices>> start_app_services(const AppServiceOptions& options) {
  auto services = std::make_unique<AppServices>();
  PdfiumSearch search = default_pdfium_search();
  search.resource_dir = options.resource_dir;
  auto engine = start_engine(std::move(search));
  // Returning here also destroys the partly built services.
  if (!engine) return fail(error_with_message("INTERNAL", "failed to start the PDF engine thread"));
  services->states.put(std::move(engine));
  return services;
}
