/*
 * Registers the scene loading interface under its full name as an extension of the bean interface.
 */
#include "template/global/load_scene/ILoadSceneManager.hpp"

namespace Quorvane::Template::Global::LoadScene {

FF_INTERFACE_TYPE(ILoadSceneManager, "Quorvane.Template.Global.LoadScene.ILoadSceneManager") {
    t.Extends<Kestrin::Core::IBean>();
}

} // namespace Quorvane::Template::Global::LoadScene
