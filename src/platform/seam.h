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
    static inline Service* override_ = nullptr;
};

} // namespace talvex::platform
