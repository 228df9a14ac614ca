/*
 * Defines the two command wrappers: Guarded reports a failure through ShowError, and
 * IgnoringErrors drops it.
 */
#pragma once

#include "engine/errors.h"

namespace veranth::db {

template <class F>
void Guarded(Session& session, F&& command) {
    try {
        command();
    } catch (const engine::EngineError& e) {
        ShowError(session, e);
    } catch (const std::exception& e) {
        ShowError(session, e);
    }
}

template <class F>
void IgnoringErrors(F&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

}  // namespace veranth::db
