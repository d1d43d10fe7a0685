/*
 * Registers the probe component with the type system, listing the pointer and drag interfaces it
 * answers to.
 */
#include "tests/engine/ui/UiFixture.hpp"

FF_TYPE(UiTests::EventProbe, "UiTests.EventProbe", Engine::Behaviour) {
    t.Implements<Engine::IPointerDownHandler, Engine::IPointerUpHandler, Engine::IPointerClickHandler,
                 Engine::IInitializePotentialDragHandler, Engine::IBeginDragHandler, Engine::IDragHandler,
                 Engine::IEndDragHandler>();
}
