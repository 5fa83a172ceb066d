<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru_RU">
<context>
    <name>obr::desktop</name>
    <message>
        <source>Расчет прерван непредвиденной ошибкой</source>
        <translation>The calculation was stopped by an unexpected error</translation>
    </message>
</context>
</TS>
