// Layout enums shared by Slate widgets and UMG slots (values as the engine numbers them).
#pragma once

#include "CoreMinimal.h"

enum EHorizontalAlignment : int
{
	HAlign_Fill = 0,
	HAlign_Left = 1,
	HAlign_Center = 2,
	HAlign_Right = 3,
};

enum EVerticalAlignment : int
{
	VAlign_Fill = 0,
	VAlign_Top = 1,
	VAlign_Center = 2,
	VAlign_Bottom = 3,
};

namespace ESlateSizeRule
{
	enum Type : int
	{
		Automatic = 0,
		Fill = 1,
	};
}

/** How an editable text's value was committed. */
namespace ETextCommit
{
	enum Type : int
	{
		Default,
		OnEnter,
		OnUserMovedFocus,
		OnCleared,
	};
}

/** Why a selection changed. */
namespace ESelectInfo
{
	enum Type : int
	{
		OnKeyPress,
		OnNavigation,
		OnMouseClick,
		Direct,
	};
}

enum EOrientation : int
{
	Orient_Horizontal,
	Orient_Vertical,
};
