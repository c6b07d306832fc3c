#pragma once
// Children in cells of one size, filled row by row from the upper left; the
// number of columns (or rows) is fixed, or as many columns as fit the width.

#include "engine/layout/LayoutGroup.h"

namespace engine {

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 CellSize() const { return _cellSize; }
    void SetCellSize(Vec2 size);
    Vec2 Spacing() const { return _spacing; }
    void SetSpacing(Vec2 spacing);
    Constraint GetConstraint() const { return _constraint; }
    int ConstraintCount() const { return _constraintCount; }
    void SetConstraint(Constraint constraint, int count = 2);

    void CalculateAxis(int axis, std::span<LayoutNode* const> children, float& min, float& preferred, float& flexible) const override;
    void ArrangeAxis(int axis, const Rect& rect, std::span<LayoutNode* const> children) const override;
    bool UsesChildSizes() const override { return false; }

private:
    int ColumnsFor(float width, int count) const;
    Vec2 _cellSize{100, 100};
    Vec2 _spacing{0, 0};
    Constraint _constraint = Constraint::Flexible;
    int _constraintCount = 2;
};

} // namespace engine
