#pragma once
// A service that a lower level of the app declares and a higher level
// supplies. The interface declares its default supplier, Interface::Default(),
// which the managers define; a run may install another supplier (a test's
// fake) in its place, and the run's end removes it again.
//
//   class IBusyCover { ... static IBusyCover& Default(); };
//   RunService<IBusyCover>::Current().ShowBusyCover(true);

#include "engine/core/RunLocal.h"

template <class Interface>
class RunService {
public:
    // The installed supplier, or the default one.
    static Interface& Current() {
        Interface* installed = Installed();
        return installed ? *installed : Interface::Default();
    }
    // Supplies the service for the rest of the run (nullptr: the default
    // again). The supplier must outlive the run or be removed before.
    static void Install(Interface* supplier) { Installed() = supplier; }

private:
    static Interface*& Installed() {
        static engine::RunLocal<Interface*> installed;
        return installed.Get();
    }
};
