#pragma once

// A seam is a process-wide service with a production implementation that tests can
// replace for a scope: the program reaches message boxes, dialogs, the clock and the
// like only through these, so tests can script what the operator answers.

namespace talvex::platform {

template <typename Service>
class Seam {
public:
    // The service in force: the innermost override, else the production one.
    static Service& get() {
        if (override_)
            return *override_;
        return Service::production();
    }

    // Replaces the service until this object is destroyed.
    class Override {
    public:
        explicit Override(Service& replacement) : previous_(override_) { override_ = &replacement; }
        ~Override() { override_ = previous_; }
        Override(const Override&) = delete;
        Override& operator=(const Override&) = delete;

    private:
        Service* previous_;
    };

private:
    // Declared for each service next to its seam and defined once, in the platform library's
    // source of the service: every shared object then reads the one pointer, where an inline
    // variable would give each of them a copy of its own.
    static Service* override_;
};

} // namespace talvex::platform
