#pragma once

/** Base of every implementation registered with IModularFeatures. */
class IModularFeature
{
public:
	virtual ~IModularFeature() = default;
};
