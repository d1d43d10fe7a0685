#!/usr/bin/env python3
"""Writes assets/prefabs/AdsCanvas.json, the ads canvas of the global scene (offline banner,
full-screen page and loading cover). Run from the repository root after changing the layout."""
import json
F="@DejaVuSans.ttf"
def rect(amin,amax,pivot,size,pos=(0,0)):
    return {"AnchorMin":list(amin),"AnchorMax":list(amax),"Pivot":list(pivot),"SizeDelta":list(size),"AnchoredPosition":list(pos)}
def stretch(inset=0):
    return rect((0,0),(1,1),(0.5,0.5),(-2*inset,-2*inset))
def obj(name,r,comps=(),children=(),active=True):
    o={"name":name,"rect":r,"components":list(comps)}
    if not active: o["active"]=False
    if children: o["children"]=list(children)
    return o
def image(color,sprite=None,**kw):
    c={"type":"Engine.Image","Color":color}
    if sprite: c["Sprite"]=sprite
    c.update(kw); return c
def rounded(color,ppu=0.5,**kw):
    return image(color,"@UISprite",Type="Sliced",SliceBorder=[12,12,12,12],PixelsPerUnit=ppu,**kw)
def text(t,size,color,align="MiddleCenter",**kw):
    c={"type":"Engine.Text","Text":t,"Font":F,"FontSize":size,"Color":color,"Alignment":align,"RaycastTarget":False}
    c.update(kw); return c
LOC={"type":"Quorvane.Template.Global.Localization.LocalizedText","inGlobalContext":True}
LOCFONT={"type":"Quorvane.Template.Global.Localization.LocalizedFont","inGlobalContext":True}
def badge(path_unused, anchor, pos, size=(90,44), fs=30):
    return obj("AdBadge",rect(anchor,anchor,anchor,size,pos),[rounded([0.1,0.1,0.12,0.85],0.8,RaycastTarget=False)],
               [obj("Label",stretch(),[text("Advertisement",fs,[1,1,1,1]),LOC])])
R="AdsCanvas"
banner = obj("AdsBanner", rect((0,0),(0,0),(0,0),(960,150)),
  [{"type":"Quorvane.Template.Global.Ads.AdsBannerView",
    "rootCanvasTransform":R,"rootPanel":R+"/AdsBanner","offlineBannerPanel":R+"/AdsBanner/OfflineBanner",
    "title":R+"/AdsBanner/OfflineBanner/Title","splash":R+"/AdsBanner/OfflineBanner/Splash",
    "wrapper":R+"/AdsBanner/OfflineBanner/Wrapper","downloadButton":R+"/AdsBanner/OfflineBanner"},
   {"type":"Quorvane.Template.Global.Ads.AdsBannerController"}],
  [obj("OfflineBanner",stretch(),[image([1,1,1,1]),{"type":"Engine.Button"}],[
     obj("Splash",stretch(),[image([1,1,1,1],RaycastTarget=False)]),
     obj("TitleShade",rect((0,0),(0.62,1),(0,0.5),(0,0),(0,0)),[image([1,1,1,0.72],RaycastTarget=False)]),
     obj("Title",rect((0,0),(0.62,1),(0,0.5),(-40,0),(20,0)),[text("",46,[0.1,0.1,0.15,1],"MiddleLeft"),LOCFONT]),
     obj("Install",rect((1,0.5),(1,0.5),(1,0.5),(220,96),(-24,0)),[rounded([0.16,0.62,0.3,1],0.5,RaycastTarget=False)],
         [obj("Label",stretch(),[text("Install",40,[1,1,1,1]),LOC])]),
     badge(None,(0,1),(8,-8),(140,38),24),
     obj("Wrapper",stretch(),[image([0.92,0.92,0.94,1],RaycastTarget=False)],
         [obj("Label",stretch(),[text("AdUnavailable",40,[0.35,0.35,0.4,1]),LOC])]),
  ])])
stars=[]
starRefs=[]
for i in range(5):
    x=-230+i*115
    stars.append(obj(f"StarBack{i+1}",rect((0.5,1),(0.5,1),(0.5,1),(100,100),(x,-1120)),
                     [image([0.82,0.82,0.86,1],"@Star",RaycastTarget=False,PreserveAspect=True)],
                     [obj("Fill",stretch(),[image([1,0.76,0.1,1],"@Star",Type="Filled",FillMethod="Horizontal",FillAmount=1,RaycastTarget=False,PreserveAspect=True)])]))
    starRefs.append(f"{R}/AdsFullScreen/AppRoot/StarBack{i+1}/Fill")
AP=R+"/AdsFullScreen/AppRoot"
app = obj("AppRoot",stretch(),[],[
    obj("Backdrop",stretch(),[image([0.97,0.97,0.98,1])]),
    obj("Splash",rect((0,1),(1,1),(0.5,1),(0,720),(0,0)),[image([1,1,1,1],RaycastTarget=False)]),
    obj("IconFrame",rect((0.5,1),(0.5,1),(0.5,1),(280,280),(0,-600)),[rounded([1,1,1,1],0.3,RaycastTarget=False)],
        [obj("Icon",stretch(14),[image([1,1,1,1],RaycastTarget=False)])]),
    obj("Title",rect((0,1),(1,1),(0.5,1),(-80,110),(0,-900)),[text("",72,[0.1,0.1,0.15,1]),LOCFONT]),
    obj("Stars",rect((0.5,1),(0.5,1),(0.5,1),(10,10),(0,-1010)),[]),
    *stars,
    obj("Feedback",rect((0.5,1),(0.5,1),(1,1),(400,70),(-10,-1250)),[text("",48,[0.3,0.3,0.38,1],"MiddleRight"),LOCFONT]),
    obj("ReviewsLabel",rect((0.5,1),(0.5,1),(0,1),(400,70),(10,-1250)),[text("Reviews",48,[0.3,0.3,0.38,1],"MiddleLeft"),LOC]),
    obj("InstallButton",rect((0.5,0),(0.5,0),(0.5,0),(720,170),(0,230)),[rounded([0.16,0.62,0.3,1],0.4),{"type":"Engine.Button"}],
        [obj("Label",stretch(),[text("Install",72,[1,1,1,1]),LOC])]),
    badge(None,(0,1),(24,-24),(200,60),38),
    obj("CloseButton",rect((1,1),(1,1),(1,1),(120,120),(-24,-24)),[image([0.1,0.1,0.12,0.75],"@Knob"),{"type":"Engine.Button"}],
        [obj("X",stretch(),[text("X",60,[1,1,1,1])])]),
    obj("Wrapper",stretch(),[image([0.97,0.97,0.98,1],RaycastTarget=False)],
        [obj("Label",stretch(),[text("AdUnavailable",64,[0.35,0.35,0.4,1]),LOC])]),
])
loading = obj("LoadingRoot",stretch(),[],[
    obj("Backdrop",stretch(),[image([0.04,0.05,0.08,0.9])]),
    obj("Label",rect((0,0.5),(1,0.5),(0.5,0.5),(0,140),(0,0)),[text("AdLoading",64,[1,1,1,1]),LOC]),
])
full = obj("AdsFullScreen",stretch(),
  [{"type":"Quorvane.Template.Global.Ads.AdsFullScreenView",
    "appRootContent":AP,"loadingRootContent":R+"/AdsFullScreen/LoadingRoot",
    "title":AP+"/Title","feedback":AP+"/Feedback","icon":AP+"/IconFrame/Icon","splash":AP+"/Splash",
    "stars":starRefs,"wrapper":AP+"/Wrapper","downloadButton":AP+"/InstallButton","closeButton":AP+"/CloseButton"},
   {"type":"Quorvane.Template.Global.Ads.AdsFullScreenController"}],
  [app,loading])
# The Stars placeholder is not needed.
app["children"]=[c for c in app["children"] if c["name"]!="Stars"]
root = obj(R, rect((0.5,0.5),(0.5,0.5),(0.5,0.5),(1080,1920)),
  [{"type":"Engine.Canvas","SortingOrder":500,"enabled":False},
   {"type":"Engine.CanvasScaler","UiScaleMode":"ScaleWithScreenSize","ReferenceResolution":[1080,1920],"MatchWidthOrHeight":0},
   {"type":"Quorvane.Template.Global.Ads.AdsCanvasManager"}],
  [banner, full])
json.dump({"object":root}, open("assets/prefabs/AdsCanvas.json","w"), indent=2)
