// IAnimationDataModel: the key data of an animation sequence (frames, keys, bone tracks, curves). The stand-in
// keeps only the counts.
#pragma once

#include "CoreMinimal.h"

class ENGINE_API IAnimationDataModel
{
public:
	virtual ~IAnimationDataModel() = default;
	virtual int32 GetNumberOfFrames() const = 0;
	virtual int32 GetNumberOfKeys() const = 0;
	virtual int32 GetNumBoneTracks() const = 0;
	virtual int32 GetNumberOfFloatCurves() const = 0;
	virtual double GetPlayLength() const = 0;
};
