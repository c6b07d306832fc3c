#pragma once
// Children in cells of one size, filled row by row from the upper left; the
// number of columns (or rows) is fixed, or as many columns as fit the width.
// With fitted columns the width chooses the count (as many cells of at least
// the minimum width as fit, within the bounds) and the cells share the width
// between them, so a grid reflows when its window is resized.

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
    // Cells at least minCellWidth wide that share the width, between
    // minColumns and maxColumns of them; the cell height stays CellSize().y.
    void SetFittedColumns(float minCellWidth, int minColumns, int maxColumns);
    bool FitsColumns() const { return _fitted; }
    // The columns and the cell width the grid uses at that width of its rect.
    int ColumnCountAt(float width, int childCount) const;
    float CellWidthAt(float width, int childCount) const;

    void CalculateAxis(int axis, std::span<LayoutNode* const> children, float& min, float& preferred, float& flexible) const override;
    void ArrangeAxis(int axis, const Rect& rect, std::span<LayoutNode* const> children) const override;
    bool UsesChildSizes() const override { return false; }

private:
    int ColumnsFor(float width, int count) const;
    float InnerWidth(float width) const;
    Vec2 _cellSize{100, 100};
    Vec2 _spacing{0, 0};
    Constraint _constraint = Constraint::Flexible;
    int _constraintCount = 2;
    bool _fitted = false;
    float _minCellWidth = 100;
    int _minColumns = 1, _maxColumns = 1;
};

} // namespace engine
