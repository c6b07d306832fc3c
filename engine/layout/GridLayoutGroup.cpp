/*
 * Lays children out in a grid by arithmetic on one cell size, so their own sizes are not read.
 * ColumnsFor turns a width and a child count into a column count, and both the size calculation
 * and the placement go through it. The horizontal pass has to come first, because the vertical
 * size takes its row count from the width the object was laid out at. The setters end in Dirty, so
 * a new setting leads to another layout.
 */
#include "engine/layout/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"

namespace engine {

void GridLayoutGroup::SetCellSize(Vec2 size) {
    _cellSize = size;
    Dirty();
}

void GridLayoutGroup::SetSpacing(Vec2 spacing) {
    _spacing = spacing;
    Dirty();
}

void GridLayoutGroup::SetConstraint(Constraint constraint, int count) {
    _constraint = constraint;
    // At least 1, because ColumnsFor divides by it for fixed rows and CalculateAxis divides by it
    // for fixed columns.
    _constraintCount = std::max(1, count);
    _fitted = false;
    Dirty();
}

void GridLayoutGroup::SetFittedColumns(float minCellWidth, int minColumns, int maxColumns) {
    _fitted = true;
    _minCellWidth = std::max(1.0f, minCellWidth);
    _minColumns = std::max(1, minColumns);
    // Raised to the minimum when smaller, since std::clamp in ColumnsFor needs a lower bound that
    // is not above the upper one.
    _maxColumns = std::max(_minColumns, maxColumns);
    Dirty();
}

float GridLayoutGroup::InnerWidth(float width) const { return std::max(0.0f, width - GetPadding().Along(0)); }

// Capped at the child count so that StartOffset aligns the cells really used: 2 children where 5
// would fit give 2 columns. No children still give 1, which keeps the row division valid.
int GridLayoutGroup::ColumnCountAt(float width, int childCount) const { return std::max(1, std::min(ColumnsFor(width, childCount), std::max(childCount, 1))); }

float GridLayoutGroup::CellWidthAt(float width, int childCount) const {
    if (!_fitted) return _cellSize.x;
    // The cells share the width of the full row, also when the last row is short.
    int columns = ColumnsFor(width, childCount);
    return std::max(0.0f, (InnerWidth(width) - _spacing.x * static_cast<float>(columns - 1)) / static_cast<float>(columns));
}

int GridLayoutGroup::ColumnsFor(float width, int count) const {
    if (_fitted) {
        // n cells need n widths and n - 1 gaps, so one gap is added before dividing: inner width
        // 320, least width 100 and spacing 10 give 330 / 110 = 3. The 0.001 keeps an exact fit
        // from rounding down to 2.
        int fit = static_cast<int>(std::floor((InnerWidth(width) + _spacing.x + 0.001f) / (_minCellWidth + _spacing.x)));
        return std::clamp(fit, _minColumns, _maxColumns);
    }
    if (_constraint == Constraint::FixedColumnCount) return _constraintCount;
    // Rounded up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
    if (_constraint == Constraint::FixedRowCount) return std::max(1, (count + _constraintCount - 1) / _constraintCount);
    float inner = width - GetPadding().Along(0) + _spacing.x + 0.001f;
    return std::max(1, static_cast<int>(std::floor(inner / (_cellSize.x + _spacing.x))));
}

void GridLayoutGroup::CalculateAxis(int axis, std::span<LayoutNode* const> children, float& min, float& preferred, float& flexible) const {
    int count = static_cast<int>(children.size());
    flexible = -1;
    if (axis == 0) {
        if (_fitted) {
            // Its cells shrink below their least width sooner than the grid leaves its place.
            min = GetPadding().Along(0);
            preferred = min + _minCellWidth * static_cast<float>(_minColumns) + _spacing.x * static_cast<float>(_minColumns - 1);
            return;
        }
        int minColumns = 1, preferredColumns = 1;
        if (_constraint == Constraint::Flexible) {
            // Prefers a roughly square grid: 7 children give 3 columns, while the minimum stays at
            // one.
            preferredColumns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count)))));
        } else {
            // Fixed counts do not look at the width, so 0 serves here.
            minColumns = preferredColumns = ColumnsFor(0, count);
        }
        auto width = [&](int columns) { return GetPadding().Along(0) + _cellSize.x * static_cast<float>(columns) + _spacing.x * static_cast<float>(columns - 1); };
        min = width(minColumns);
        preferred = width(preferredColumns);
        return;
    }
    float rectWidth = GetObject() ? GetObject()->Rect().LaidOutRect().width : 0;
    int rows;
    // Fixed rows keep their height even when there are too few children to fill them. Otherwise
    // the count is rounded up, and no children give 0 rows and only the padding.
    if (_constraint == Constraint::FixedRowCount && !_fitted) rows = _constraintCount;
    else rows = (count + ColumnsFor(rectWidth, count) - 1) / ColumnsFor(rectWidth, count);
    min = preferred = GetPadding().Along(1) + _cellSize.y * static_cast<float>(rows) + _spacing.y * static_cast<float>(std::max(rows - 1, 0));
}

void GridLayoutGroup::ArrangeAxis(int axis, const Rect& rect, std::span<LayoutNode* const> children) const {
    int count = static_cast<int>(children.size());
    if (count == 0) return;
    int columns = ColumnCountAt(rect.width, count);
    int rows = (count + columns - 1) / columns;
    float cell = axis == 0 ? CellWidthAt(rect.width, count) : _cellSize.y;
    float spacing = axis == 0 ? _spacing.x : _spacing.y;
    int cells = axis == 0 ? columns : rows;
    float required = cell * static_cast<float>(cells) + spacing * static_cast<float>(cells - 1);
    float start = StartOffset(axis, axis == 0 ? rect.width : rect.height, required);
    for (int i = 0; i < count; ++i) {
        // With 3 columns, child 4 lands in column 4 % 3 = 1 and row 4 / 3 = 1, both counted from
        // 0.
        int index = axis == 0 ? i % columns : i / columns;
        children[static_cast<std::size_t>(i)]->Place(axis, start + (cell + spacing) * static_cast<float>(index), cell);
    }
}

} // namespace engine
