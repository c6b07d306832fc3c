#pragma once
// A value that belongs to one run: made when first used and made afresh each
// time a run ends, so nothing of one run leaks into the next. Meant as a
// function-local static:
//
//   Presenter& CurrentPresenter() {
//       static engine::RunLocal<Presenter> presenter;
//       return presenter.Get();
//   }

#include <functional>
#include <utility>

#include "engine/core/Scene.h"

namespace engine {

template <class T>
class RunLocal {
public:
    RunLocal() : RunLocal([] { return T{}; }) {}
    explicit RunLocal(std::function<T()> make) : _make(std::move(make)), _value(_make()) {
        Scene::AddRunResetHook([this] { _value = _make(); });
    }
    RunLocal(const RunLocal&) = delete;
    RunLocal& operator=(const RunLocal&) = delete;

    T& Get() { return _value; }

private:
    std::function<T()> _make;
    T _value;
};

} // namespace engine
