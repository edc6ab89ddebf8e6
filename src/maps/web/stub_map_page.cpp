/*
 * Supplies a self-contained map page and its marker picture, drawn without any map service. The
 * page is a grid with markers that keeps the contract the console expects: it writes coordinates
 * into hidden elements and clicks the event elements. The template still holds placeholders, so it
 * has to pass through prepareMapPage before a browser can run it. The picture is the marker.png
 * that the page's script looks for in the images folder.
 */
#include "maps/web/stub_map_page.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace vx::maps {
namespace {

// The scale is 4000 pixels per degree: a point 0.01 degrees east of the centre lies 40 pixels
// right of the middle, and latitude is subtracted because y grows downwards. A press becomes a
// drag once |dx|+|dy| exceeds 3; up to 3 it stays a click and fills "jingdu" and "weidu". A
// clicked marker writes its name before clicking the event element, so a listener reads the new
// name. Markers stop mousedown from reaching the map, or pressing one would start a map drag.
// "#clng#" and "#clat#" stand unquoted in the script and need number literals.
constexpr char kStubPage[] = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>map</title>
<style>
html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden;font:12px sans-serif}
#map{position:absolute;left:0;top:0;right:0;bottom:0;cursor:grab;background-color:#e8eef2;
background-image:linear-gradient(#c9d3db 1px,transparent 1px),linear-gradient(90deg,#c9d3db 1px,transparent 1px);
background-size:50px 50px}
.mk{position:absolute;transform:translate(-50%,-100%);cursor:pointer;text-align:center;white-space:nowrap}
.mk .pin{width:16px;height:22px;margin:0 auto;background:#d22;border-radius:8px 8px 8px 0;transform:rotate(-45deg)}
.mk img{display:block;margin:0 auto}
.mk span{display:block;background:#fff;border:1px solid #888;padding:1px 3px}
#setmk{position:absolute;transform:translate(-50%,-100%);cursor:move}
#setmk .pin{background:#2a2}
#tag{position:absolute;right:4px;bottom:2px;color:#789}
.hid{display:none}
</style>
<script>
var cLng=#clng#, cLat=#clat#, pxPerDeg=4000, showSet=#ShowSetMarker#, images="#images#";
var markers=[];
function el(id){return document.getElementById(id);}
function setText(id,t){var e=el(id);if(e)e.innerText=t;}
function toPixel(lng,lat){var m=el('map');return {x:Math.round(m.clientWidth/2+(lng-cLng)*pxPerDeg),
 y:Math.round(m.clientHeight/2-(lat-cLat)*pxPerDeg)};}
function toLngLat(x,y){var m=el('map');return {lng:cLng+(x-m.clientWidth/2)/pxPerDeg,
 lat:cLat-(y-m.clientHeight/2)/pxPerDeg};}
function fmt(v){return v.toFixed(6);}
function place(div,lng,lat){var p=toPixel(lng,lat);div.style.left=p.x+'px';div.style.top=p.y+'px';}
function redraw(){markers.forEach(function(m){place(m.div,m.lng,m.lat);});
 var s=el('setmk');if(s)place(s,s.lng,s.lat);
 var m=el('map'),o=toPixel(0,0);m.style.backgroundPosition=(o.x%50)+'px '+(o.y%50)+'px';}
function pin(){var img=new Image();img.src=images+'/marker.png';var d=document.createElement('div');
 d.className='pin';img.onload=function(){d.replaceWith(img);};return d;}
function addMarker(lng,lat,name,a,b,c,d){var div=document.createElement('div');div.className='mk';
 div.appendChild(pin());var s=document.createElement('span');s.textContent=name;div.appendChild(s);
 div.addEventListener('click',function(ev){ev.stopPropagation();setText('clickedmarkName',name);el('clickedmarkName').click();});
 div.addEventListener('mousedown',function(ev){ev.stopPropagation();});
 el('map').appendChild(div);markers.push({div:div,lng:lng,lat:lat});place(div,lng,lat);}
function PointToPixel(lng,lat){var p=toPixel(lng,lat);return p.x+','+p.y;}
</script></head>
<body>
<div id="map"></div>
<div id="tag">#maptag#</div>
<div class="hid"><div id="jingdutemp"></div><div id="weidutemp"></div><div id="jingdu"></div><div id="weidu"></div>
<div id="dragendjingdu"></div><div id="dragendweidu"></div><div id="clickedmarkName"></div>
<div id="ondragstart"></div><div id="ondragging"></div><div id="ondragend"></div></div>
<script>
(function(){var m=el('map'),down=null,moved=false,setDrag=null;
 if(showSet){var s=document.createElement('div');s.id='setmk';s.appendChild(pin());s.lng=cLng;s.lat=cLat;
  s.addEventListener('mousedown',function(ev){ev.stopPropagation();setDrag={x:ev.clientX,y:ev.clientY};});
  m.appendChild(s);}
 m.addEventListener('mousedown',function(ev){down={x:ev.clientX,y:ev.clientY,lng:cLng,lat:cLat};moved=false;});
 document.addEventListener('mousemove',function(ev){var p=toLngLat(ev.clientX,ev.clientY);
  setText('jingdutemp',fmt(p.lng));setText('weidutemp',fmt(p.lat));
  if(setDrag){var s=el('setmk');s.lng=p.lng;s.lat=p.lat;place(s,s.lng,s.lat);return;}
  if(!down)return;var dx=ev.clientX-down.x,dy=ev.clientY-down.y;
  if(!moved&&Math.abs(dx)+Math.abs(dy)>3){moved=true;el('ondragstart').click();}
  if(moved){cLng=down.lng-dx/pxPerDeg;cLat=down.lat+dy/pxPerDeg;redraw();el('ondragging').click();}});
 document.addEventListener('mouseup',function(ev){
  if(setDrag){var s=el('setmk');setText('dragendjingdu',fmt(s.lng));setText('dragendweidu',fmt(s.lat));setDrag=null;return;}
  if(!down)return;if(moved){el('ondragend').click();}else{var p=toLngLat(ev.clientX,ev.clientY);
  setText('jingdu',fmt(p.lng));setText('weidu',fmt(p.lat));}down=null;});
 window.addEventListener('resize',redraw);redraw();})();
</script>
</body></html>
)HTML";

}  // namespace

QByteArray stubMapPageTemplate() {
    // The mark makes pageEncodingOf choose UTF-8; without it the page would be decoded as GBK.
    return QByteArray("\xEF\xBB\xBF") + QByteArray(kStubPage);
}

// Draws the pin in code and returns it as PNG bytes: a red disc with a point below and a white dot
// in the middle.
QByteArray stubMarkerPicture() {
    QImage image(20, 28, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(1, 1, 18, 18));
    // The tip is at (10, 27), the bottom middle of the 20 by 28 picture. The page puts the bottom
    // middle of its placement marker on the coordinate, so the tip points at the place.
    const QPointF tip[] = {{4, 14}, {16, 14}, {10, 27}};
    p.drawPolygon(tip, 3);
    // Drawn last to lie on top; its box from 7 to 13 shares the centre (10, 10) with the disc.
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7, 7, 6, 6));
    p.end();
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which therefore has to be declared before it and
    // outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace vx::maps
