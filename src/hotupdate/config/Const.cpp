/*
 * Builds the release address afresh on each call from the current updateHost.
 */
#include "src/hotupdate/config/Const.h"

#include "engine/runtime/Application.h"

namespace zorvan {

std::string Const::updateUrl() { return updateHost + "/download/vrkp/" + engine::Application::Version(); }

}  // namespace zorvan
