#pragma once

#include <cairo.h>

#include <string>
#include <unordered_map>

// Small pictures that come back again and again, such as a card's percentage on its
// background: each drawn once, kept by what it shows, and from then on copied pixel for
// pixel, which costs a fraction of drawing its text.
class StampCache {
public:
    // More than a window's percentages in all their colours on both looks; beyond it the
    // pictures are drawn afresh.
    static constexpr size_t LIMIT = 1024;

    StampCache() = default;
    ~StampCache();
    StampCache(const StampCache&) = delete;
    StampCache& operator=(const StampCache&) = delete;

    // The picture kept under `key`, or null.
    cairo_surface_t* find(const std::string& key) const;
    // Keeps `picture`, an RGB24 image, under `key`, taking over its reference.
    void keep(const std::string& key, cairo_surface_t* picture);

private:
    void clear();

    std::unordered_map<std::string, cairo_surface_t*> m_pictures;
};
