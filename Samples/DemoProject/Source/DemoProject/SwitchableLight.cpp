#include "SwitchableLight.h"

#include "Components/PointLightComponent.h"

ASwitchableLight::ASwitchableLight()
{
	Bulb = CreateDefaultSubobject<UPointLightComponent>(TEXT("Bulb"));
	RootComponent = Bulb;
}

void ASwitchableLight::SetLightOn(bool bOn)
{
	if (bIsOn == bOn) { return; }
	bIsOn = bOn;
	Bulb->SetIntensity(bIsOn ? Intensity : 0.0f);
	OnSwitched.Broadcast(bIsOn);
}
