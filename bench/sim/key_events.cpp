#include "bench/sim/key_events.h"

#include "bench/sim/angles.h"
#include "bench/sim/units.h"

namespace bench::sim {

namespace {

// One row per key event the simulator acts on: what it changes, and by how many degrees it steps
// it (0: it sets it to the event's value).
struct KeyEventRow {
    uint32_t id;
    KeyEventTarget target;
    int stepDeg;
};
constexpr KeyEventRow kKeyEventRows[] = {
    {KEY_VOR1_OBI_DEC, KeyEventTarget::Nav1Course, -1},   {KEY_VOR1_OBI_INC, KeyEventTarget::Nav1Course, +1},
    {KEY_VOR2_OBI_DEC, KeyEventTarget::Nav2Course, -1},   {KEY_VOR2_OBI_INC, KeyEventTarget::Nav2Course, +1},
    {KEY_VOR1_SET, KeyEventTarget::Nav1Course, 0},        {KEY_VOR2_SET, KeyEventTarget::Nav2Course, 0},
    {KEY_HEADING_BUG_INC, KeyEventTarget::HeadingBug, +1}, {KEY_HEADING_BUG_DEC, KeyEventTarget::HeadingBug, -1},
    {KEY_HEADING_BUG_SET, KeyEventTarget::HeadingBug, 0},
};

const KeyEventRow* rowOf(uint32_t id) {
    for (const KeyEventRow& row : kKeyEventRows)
        if (row.id == id) return &row;
    return nullptr;
}

// A key event's value as whole degrees 0..359 (read as a signed 32-bit number).
double degreesFromKeyValue(uint32_t value) {
    const int64_t v = static_cast<int32_t>(value);
    const int64_t circle = static_cast<int64_t>(kDegreesPerCircle);
    return static_cast<double>(((v % circle) + circle) % circle);
}

}  // namespace

const KeyEventTargetRow* targetRow(KeyEventTarget target) {
    for (const KeyEventTargetRow& row : kKeyEventTargetRows)
        if (row.target == target) return &row;
    return nullptr;
}

KeyEventTarget keyEventTarget(uint32_t id) {
    const KeyEventRow* row = rowOf(id);
    return row ? row->target : KeyEventTarget::None;
}

bool applyKeyEvent(uint32_t id, uint32_t value, KeyEventTargets& targets) {
    const KeyEventRow* row = rowOf(id);
    if (!row) return false;
    double& deg = targets.*targetRow(row->target)->degrees;
    deg = row->stepDeg == 0 ? degreesFromKeyValue(value) : wrap360(deg + row->stepDeg);
    return true;
}

}  // namespace bench::sim
