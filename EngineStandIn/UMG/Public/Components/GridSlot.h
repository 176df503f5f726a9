// UGridSlot: a child of a grid panel: its cell (row, column), spans (1 by default), layer, padding and alignment.
#pragma once

#include "CoreMinimal.h"
#include "Components/PanelSlot.h"
#include "Layout/Margin.h"
#include "Types/SlateEnums.h"

// Plain store of layout values for one grid child: setters write the field and do nothing else, so
// neither a range check nor a refresh of the live widget happens here.
class UMG_API UGridSlot : public UPanelSlot
{
	DECLARE_CLASS(UGridSlot, UPanelSlot, CLASS_None, CASTCLASS_None, TEXT("/Script/UMG"), UMG_API)
public:
	UGridSlot() = default;

	FMargin Padding;
	TEnumAsByte<EHorizontalAlignment> HorizontalAlignment = HAlign_Fill;
	TEnumAsByte<EVerticalAlignment> VerticalAlignment = VAlign_Fill;
	// Row and Column count from 0, and a span counts cells starting there: Row 1 with RowSpan 2
	// covers rows 1 and 2.
	int32 Row = 0;
	int32 RowSpan = 1;
	int32 Column = 0;
	int32 ColumnSpan = 1;
	// Decides stacking when children share a cell; the higher layer is drawn on top.
	int32 Layer = 0;

	void SetPadding(FMargin InPadding) { Padding = InPadding; }
	void SetHorizontalAlignment(EHorizontalAlignment InHorizontalAlignment) { HorizontalAlignment = InHorizontalAlignment; }
	void SetVerticalAlignment(EVerticalAlignment InVerticalAlignment) { VerticalAlignment = InVerticalAlignment; }
	void SetRow(int32 InRow) { Row = InRow; }
	int32 GetRow() const { return Row; }
	void SetRowSpan(int32 InRowSpan) { RowSpan = InRowSpan; }
	int32 GetRowSpan() const { return RowSpan; }
	void SetColumn(int32 InColumn) { Column = InColumn; }
	int32 GetColumn() const { return Column; }
	void SetColumnSpan(int32 InColumnSpan) { ColumnSpan = InColumnSpan; }
	int32 GetColumnSpan() const { return ColumnSpan; }
	void SetLayer(int32 InLayer) { Layer = InLayer; }
	int32 GetLayer() const { return Layer; }
};
