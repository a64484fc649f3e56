/*
 * Builds the services in one pass, putting each shared state into the registry, and returns at the
 * first failure. The unique_ptr then destroys whatever was registered so far, so a caller never
 * receives a partly filled set.
 */
#include "startup/app_services.h"

#include "files/library.h"
#include "files/opened_files.h"
#include "lib/app_paths.h"
#include "pdf/annotate/signatures/signature_store.h"
#include "pdf/engine/engine_handle.h"
#include "updater/updater_state.h"

Result<std::unique_ptr<AppServices>> start_app_services(const AppServiceOptions& options) {
  auto services = std::make_unique<AppServices>();
  PdfiumSearch search = default_pdfium_search();
  search.resource_dir = options.resource_dir;
  auto engine = start_engine(search, options.engine_warm_up);
  if (!engine) return fail(error_with_message("INTERNAL", "failed to start the PDF engine thread"));
  services->states.put(std::move(engine));
  // The search settings are moved away here, so this has to stay after start_engine has been given
  // them.
  services->states.put(std::make_shared<AppResources>(AppResources{std::move(search)}));

  auto data_dir = app_data_dir();
  if (!data_dir) return fail(std::move(data_dir.error()));
  const auto library_file = *data_dir / kLibraryFileName;
  services->states.put(std::make_shared<LibraryState>(library_file, load_library(library_file)));
  services->states.put(std::make_shared<UpdaterState>());
  services->states.put(std::make_shared<SignatureStore>(*data_dir / kSignatureFolderName));

  auto opened_files = std::make_shared<OpenedFilesQueue>();
  // The queue is filled before the next line moves the pointer into the registry.
  opened_files->add_arguments(options.arguments, options.working_dir);
  services->states.put(std::move(opened_files));
  return services;
}
