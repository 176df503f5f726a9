// FWidgetReference: names a widget of a Widget Blueprint's tree for the editor utilities. Headless there is no
// live preview: the preview is the template itself, and the editor pointer may be null.
#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class FWidgetBlueprintEditor;
class UWidget;

struct UMGEDITOR_API FWidgetReference
{
	FWidgetReference() = default;

	static FWidgetReference FromTemplate(TSharedPtr<FWidgetBlueprintEditor> InWidgetEditor, UWidget* TemplateWidget)
	{
		FWidgetReference Reference;
		Reference.TemplateHandle = TemplateWidget;
		return Reference;
	}

	bool IsValid() const { return TemplateHandle != nullptr; }
	UWidget* GetTemplate() const { return TemplateHandle; }
	UWidget* GetPreview() const { return TemplateHandle; }

	bool operator==(const FWidgetReference& Other) const { return TemplateHandle == Other.TemplateHandle; }
	friend uint32 GetTypeHash(const FWidgetReference& Reference) { return ::GetTypeHash(Reference.TemplateHandle); }

private:
	UWidget* TemplateHandle = nullptr;
};
