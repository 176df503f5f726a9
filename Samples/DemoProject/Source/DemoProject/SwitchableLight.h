// A light the player can switch; Blueprints derive from it and react to OnSwitched.
#pragma once

#include "CoreMinimal.h"
#include "GameFramework/Actor.h"
#include "SwitchableLight.generated.h"

class UPointLightComponent;

DECLARE_DYNAMIC_MULTICAST_DELEGATE_OneParam(FOnLightSwitched, bool, bIsOn);

UCLASS(Blueprintable)
class DEMOPROJECT_API ASwitchableLight : public AActor
{
	GENERATED_BODY()

public:
	ASwitchableLight();

	/** Turns the light on or off and tells listeners. */
	UFUNCTION(BlueprintCallable, Category = "Light")
	void SetLightOn(bool bOn);

	UFUNCTION(BlueprintPure, Category = "Light")
	bool IsLightOn() const { return bIsOn; }

	UPROPERTY(BlueprintAssignable, Category = "Light")
	FOnLightSwitched OnSwitched;

protected:
	UPROPERTY(VisibleAnywhere, BlueprintReadOnly, Category = "Light")
	TObjectPtr<UPointLightComponent> Bulb;

	UPROPERTY(EditAnywhere, BlueprintReadWrite, Category = "Light", meta = (ClampMin = "0.0"))
	float Intensity = 5000.0f;

private:
	bool bIsOn = false;
};
