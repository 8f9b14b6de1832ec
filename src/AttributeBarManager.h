#pragma once
#include <irrlicht.h>
#include <vector>

namespace abm {

// One gauge watching an int percentage owned by the caller.
struct AttributeBar {
    irr::video::ITexture* texture; // frame image; not grabbed
    int* value;                    // watched value; must outlive the bar
    int shown;                     // value on display, runs toward *value
};

// Draws gauges in the lower left corner whose fill follows their values smoothly.
class AttributeBarManager {
public:
    explicit AttributeBarManager(irr::IrrlichtDevice* device);

    void add(irr::video::ITexture* texture, int* value);
    // Advances every bar by dt seconds and draws it; call between beginScene and endScene.
    void render(double dt);
    // True when the bar shows its value, or there is no bar at index.
    bool notChanging(int index) const;
    void clear();

    irr::video::IVideoDriver* driver;
    std::vector<AttributeBar> barList;
    int margin; // pixels from the left and bottom screen edges
    int border; // inset of the fill inside the frame image, pixels
};

} // namespace abm
