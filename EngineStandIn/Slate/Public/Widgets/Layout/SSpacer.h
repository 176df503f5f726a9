// SSpacer: empty space of a given size.
#pragma once

#include "Widgets/SWidget.h"
#include "Widgets/DeclarativeSyntaxSupport.h"

// Stores a size attribute and evaluates it on each GetSize call, giving zero by zero when it is
// unset.
class SLATE_API SSpacer : public SWidget
{
public:
	SLATE_BEGIN_ARGS(SSpacer) : _Size(FVector2D(0.0, 0.0)) {}
		SLATE_ATTRIBUTE(FVector2D, Size)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs) { SpacerSize = InArgs._Size; }
	FVector2D GetSize() const { return SpacerSize.Get(FVector2D(0.0, 0.0)); }
	void SetSize(TAttribute<FVector2D> InSize) { SpacerSize = InSize; }

private:
	TAttribute<FVector2D> SpacerSize;
};
